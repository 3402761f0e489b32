# The spreadsheet layer against the real LibreOffice (python3-uno runs under
# Debian's own /usr/bin/python3, not whatever python3 comes first on PATH).
add_executable(xlsx_tool ${CMAKE_CURRENT_LIST_DIR}/xlsx_tool.cpp)
target_link_libraries(xlsx_tool PRIVATE lv_spreadsheet)

# LibreOffice recalculates a workbook we wrote: every result as we stored it.
add_test(NAME integration_lo_recalc
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/lo_recalc.py $<TARGET_FILE:xlsx_tool>)
# A workbook priced and saved by LibreOffice reads back as LibreOffice shows it.
add_test(NAME integration_lo_edit_de
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/lo_edit.py $<TARGET_FILE:xlsx_tool> de-DE)
add_test(NAME integration_lo_edit_en
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/lo_edit.py $<TARGET_FILE:xlsx_tool> en-US)
set_tests_properties(integration_lo_recalc integration_lo_edit_de integration_lo_edit_en PROPERTIES
  LABELS integration TIMEOUT 300 ENVIRONMENT "LC_ALL=C.UTF-8")
