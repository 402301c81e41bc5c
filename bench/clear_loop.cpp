// Baseline: the viewer's window and main loop, drawing nothing but a
// clear. The ceiling that the toolkit and the driver allow.
#include <GL/glut.h>

namespace {

void display()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glutSwapBuffers();
    glFlush();
}

void idle() { glutPostRedisplay(); }

}  // namespace

int main(int argc, char** argv)
{
    glutInit(&argc, argv);
    glutInitWindowPosition(500, 200);
    glutInitWindowSize(600, 560);
    glutCreateWindow("01~ Pelk Viewer");
    glutInitDisplayMode(GLUT_DOUBLE);
    glutDisplayFunc(display);
    glutIdleFunc(idle);
    glClearColor(1, 1, 1, 0);
    glutMainLoop();
}
