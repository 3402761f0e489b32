# Desktop integration: MIME types of the GAEB extensions and the .desktop files.
find_program(LV_XDG_MIME xdg-mime)
find_program(LV_UPDATE_MIME update-mime-database)
if(LV_XDG_MIME AND LV_UPDATE_MIME)
  add_test(NAME desktop_mime_types
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/desktop_mime.sh ${CMAKE_SOURCE_DIR})
  set_tests_properties(desktop_mime_types PROPERTIES LABELS integration ENVIRONMENT "LC_ALL=C.UTF-8")
endif()
