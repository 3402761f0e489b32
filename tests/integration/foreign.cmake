# Workbooks saved by a script library that does not recalculate (openpyxl)
# and by Gnumeric go through lvbid: the prices are those the formulas give.
add_test(NAME integration_foreign_workbooks
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/foreign_workbooks.py
                 $<TARGET_FILE:lvtab> $<TARGET_FILE:lvbid> ${CMAKE_SOURCE_DIR}/examples/ausschreibung.d83)
set_tests_properties(integration_foreign_workbooks PROPERTIES
  LABELS integration TIMEOUT 120 ENVIRONMENT "LC_ALL=C.UTF-8")
