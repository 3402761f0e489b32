# LibreOffice's own format: a priced workbook saved by LibreOffice as .xlsx
# and converted to .ods gives the same bid from either file, in the format
# the tender's facts preselect.
add_test(NAME integration_ods_bid
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/ods_bid.py
                 $<TARGET_FILE:lvtab> $<TARGET_FILE:lvbid>
                 ${CMAKE_SOURCE_DIR}/examples/ausschreibung.d83 ${CMAKE_SOURCE_DIR}/examples/ausschreibung.x83)
set_tests_properties(integration_ods_bid PROPERTIES
  LABELS integration TIMEOUT 900 ENVIRONMENT "LC_ALL=C.UTF-8")
