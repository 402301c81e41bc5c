#include <GL/glut.h>

#include <csignal>

#include "viewer.h"

int main(int argc, char** argv)
{
    // A console that goes away must not take the viewer with it: a failed
    // echo is simply lost.
    std::signal(SIGPIPE, SIG_IGN);

    openWindow(&argc, argv);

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
