# The five station-label fonts. scripts/fetch-fonts keeps them (integrity checked) in a cache
# outside the source tree; the target ql_label_fonts copies them with their licences into
# <build>/fonts, the folder QL_LABEL_FONT_DIR names.

if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(ql_default_font_cache "$ENV{XDG_CACHE_HOME}/quorlam3d/fonts")
else()
  set(ql_default_font_cache "$ENV{HOME}/.cache/quorlam3d/fonts")
endif()
set(QL_FONT_CACHE_DIR "${ql_default_font_cache}" CACHE PATH
    "Folder with the label fonts that scripts/fetch-fonts fetched")

set(QL_LABEL_FONT_DIR "${CMAKE_BINARY_DIR}/fonts")
set(ql_label_font_names Inter SourceSerif4 SpaceGrotesk ArchivoNarrow JetBrainsMono)

set(ql_label_font_missing "")
set(ql_label_font_outputs "")
foreach(name IN LISTS ql_label_font_names)
  foreach(file "${name}.ttf" "${name}-OFL.txt")
    if(NOT EXISTS "${QL_FONT_CACHE_DIR}/${file}")
      list(APPEND ql_label_font_missing "${file}")
    endif()
    add_custom_command(
      OUTPUT "${QL_LABEL_FONT_DIR}/${file}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${QL_LABEL_FONT_DIR}"
      COMMAND ${CMAKE_COMMAND} -E copy_if_different "${QL_FONT_CACHE_DIR}/${file}"
              "${QL_LABEL_FONT_DIR}/${file}"
      DEPENDS "${QL_FONT_CACHE_DIR}/${file}"
      VERBATIM)
    list(APPEND ql_label_font_outputs "${QL_LABEL_FONT_DIR}/${file}")
  endforeach()
endforeach()

if(ql_label_font_missing)
  list(JOIN ql_label_font_missing ", " ql_missing_text)
  message(FATAL_ERROR
    "Label fonts missing in ${QL_FONT_CACHE_DIR}: ${ql_missing_text}.\n"
    "Run scripts/setup (or scripts/fetch-fonts) to fetch them, or point QL_FONT_CACHE_DIR at "
    "a folder that holds them.")
endif()

add_custom_target(ql_label_fonts ALL DEPENDS ${ql_label_font_outputs})
