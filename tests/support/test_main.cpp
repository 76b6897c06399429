// Entry point of every test program: a private home folder, a headless
// QApplication and modal boxes answered automatically.
#include "test_env.h"

int main(int argc, char **argv)
{
    return lumoraRunTests(argc, argv);
}
