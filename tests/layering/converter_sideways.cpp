// Must not build: the converter and the bid generator stand side by side.
#include "converter/layout.hpp"
#include "generator/position_table.hpp"
