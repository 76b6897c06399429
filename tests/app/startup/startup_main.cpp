// Entry point of the start-up tests: the shared set-up, with the program's
// own application object (which the in-process tests look at).
#include "app/myapp.h"
#include "test_env.h"

int main(int argc, char **argv)
{
    return lumoraRunTests(argc, argv, [](int &count, char **vector) -> QApplication * {
        return new myApp(QStringLiteral("LumoraEditorTests/startup"), count, vector);
    });
}
