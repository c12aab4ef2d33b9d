# cmark-gfm is the reference the inline parser is compared with; tests only.
pkg_check_modules(CMARKGFM REQUIRED IMPORTED_TARGET libcmark-gfm)
target_link_libraries(tests_markup PRIVATE PkgConfig::CMARKGFM cmark-gfm-extensions)
