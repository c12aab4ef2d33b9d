# The layers of core/ and app/, checked on every test run from the #include lines.
# The QtWidgets header folder names every widget class the model must not include.
get_target_property(_layersQtIncludes Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
list(FILTER _layersQtIncludes INCLUDE REGEX "/QtWidgets$")
list(GET _layersQtIncludes 0 _layersWidgetsHeaders)
add_test(NAME layers_check_includes
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check-includes.sh ${CMAKE_SOURCE_DIR} ${_layersWidgetsHeaders})
set_tests_properties(layers_check_includes PROPERTIES LABELS unit TIMEOUT 60)
