#include <GL/glut.h>

#include <csignal>

#include "viewer.h"

int main(int argc, char** argv)
{
    // A console that goes away must not take the viewer with it: a failed
    // echo is simply lost.
    std::signal(SIGPIPE, SIG_IGN);

    glutInit(&argc, argv);
    // Set after glutInit so that they override any -geometry option.
    glutInitWindowPosition(500, 200);
    glutInitWindowSize(600, 560);
    glutCreateWindow("01~ Pelk Viewer");
    // The mode is read when a window is created, so this leaves the window
    // as the default mode made it: RGBA, single-buffered, with depth.
    glutInitDisplayMode(GLUT_DOUBLE);

    glutDisplayFunc(display);
    glutReshapeFunc(resize);
    glutIdleFunc(idle);
    glutKeyboardFunc(keyboard);
    glutKeyboardUpFunc(keyboardup);
    glutSpecialFunc(special);
    glutMouseFunc(mouse);
    glutMotionFunc(motion);
    glutPassiveMotionFunc(motionPassive);

    if (!init())
        return 1;
    glutMainLoop();
    return 0;
}
