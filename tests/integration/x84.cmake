# The GAEB DA XML tender answered in its own format: lvtab converts it,
# LibreOffice prices and saves the workbook, lvbid --batch (no --format, no
# -o) must write the .x84 from what the workbook remembers, x84_check finds
# every item of the tender in it exactly once (both files valid by their
# published schemas), and lvtab reads it back with
# every price.
add_executable(x84_check ${CMAKE_CURRENT_LIST_DIR}/x84_check.cpp)
target_link_libraries(x84_check PRIVATE PkgConfig::PUGIXML PkgConfig::LIBXML2)
target_include_directories(x84_check PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(x84_check PRIVATE LV_REFERENCE_DIR="${LV_REFERENCE_DIR}")

add_test(NAME integration_x84_roundtrip
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/x84_roundtrip.py
                 $<TARGET_FILE:lvtab> $<TARGET_FILE:lvbid> $<TARGET_FILE:x84_check>
                 ${CMAKE_SOURCE_DIR}/examples/ausschreibung.x83)
set_tests_properties(integration_x84_roundtrip PROPERTIES
  LABELS integration TIMEOUT 600 ENVIRONMENT "LC_ALL=C.UTF-8")

# A tender with markup items priced in LibreOffice, with a discount on the
# bid: the .x84 carries the sums, percentages and amounts LibreOffice
# computed, the bill the sums before and after the discount; the .d84 each
# markup's amount.
add_test(NAME integration_markup_bid
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/markup_bid.py
                 $<TARGET_FILE:lvtab> $<TARGET_FILE:lvbid> ${CMAKE_SOURCE_DIR}/tests/data/gaebxml/zuschlag.x83)
set_tests_properties(integration_markup_bid PROPERTIES
  LABELS integration TIMEOUT 600 ENVIRONMENT "LC_ALL=C.UTF-8")
