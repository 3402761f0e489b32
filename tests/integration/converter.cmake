# lvtab's workbooks in the real LibreOffice: the example tender (with subtotals
# over "Positionsteil!", notes and contract rules) and the example bid
# (quantities as quotients), and the GAEB 2000 and GAEB DA XML examples, are
# converted, and LibreOffice's own recalculation
# must give every result lvtab stored; a priced tender with an alternative
# position must give subtotals and "Gesamt" without it.
add_test(NAME integration_converter_recalc
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/converter_recalc.py
                 $<TARGET_FILE:lvtab> ${CMAKE_SOURCE_DIR}/examples ${CMAKE_SOURCE_DIR}/tests/data
                 $<TARGET_FILE:schema_check>)
set_tests_properties(integration_converter_recalc PROPERTIES
  LABELS integration TIMEOUT 600 ENVIRONMENT "LC_ALL=C.UTF-8")
