// Runs the job model and format catalogue tests in one executable.
#include <QCoreApplication>
#include <QTest>

int RunJobModelTest(int argc, char** argv);
int RunFormatCatalogueTest(int argc, char** argv);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int failures = 0;
    failures += RunJobModelTest(argc, argv);
    failures += RunFormatCatalogueTest(argc, argv);
    return failures == 0 ? 0 : 1;
}
