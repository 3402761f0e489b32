// The main of every test program: the process takes the locale of its
// environment, as both programs do on a desktop, so a suite registered under
// LC_ALL=de_DE.UTF-8 really runs with German number conventions in
// strtod, printf and the libraries.
#include <gmock/gmock.h>

#include <clocale>

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
