// The QApplication every window test needs.
#include "gui_support.hpp"

namespace {
[[maybe_unused]] ::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new lvtest::QtEnvironment);
}
