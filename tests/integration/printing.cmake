# lvtab's workbooks on paper: LibreOffice prints the examples and a tender of
# texts wider than any page to PDF; every text stands whole on one page.
add_test(NAME integration_printing
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/print_check.py
                 $<TARGET_FILE:lvtab> ${CMAKE_SOURCE_DIR}/examples)
set_tests_properties(integration_printing PROPERTIES
  LABELS integration TIMEOUT 900 ENVIRONMENT "LC_ALL=C.UTF-8")
