# cmake -DBUNDLE=<Quorlam3D.ofx.bundle> [-DIMPORTER=<program>] [-DEXAMPLE=<package>] -DSTAGE=<folder>
#       -DPACKER=<qlinstall_pack> -DRESOURCES=<folder> -DVERSION=<x.y> -P stage_payload.cmake
# Stages the built plug-in bundle under Quorlam3D/ and packs it into the installer's resources.
# The build's bundle carries no map (its tests expect none); the example package joins the
# staged copy as Resources/maps3d/hamburg.
if(NOT IS_DIRECTORY "${BUNDLE}")
  message(FATAL_ERROR "Kein Plug-in-Bundle unter ${BUNDLE}: erst das Bundle bauen oder "
                      "QL_INSTALLER_BUNDLE setzen.")
endif()
foreach(part Contents/Linux-x86-64/Quorlam3D.ofx Contents/Resources/tools/Quorlam3D-Orte
             Contents/Resources/fonts)
  if(NOT EXISTS "${BUNDLE}/${part}")
    message(FATAL_ERROR "Dem Plug-in-Bundle fehlt ${part}.")
  endif()
endforeach()
if(NOT EXISTS "${BUNDLE}/Contents/Resources/maps3d" AND NOT EXISTS "${EXAMPLE}/quorlam3d.json")
  message(FATAL_ERROR "Dem Plug-in-Bundle fehlt Contents/Resources/maps3d.")
endif()
file(REMOVE_RECURSE "${STAGE}" "${RESOURCES}")
file(MAKE_DIRECTORY "${STAGE}/Quorlam3D")
# file(COPY) keeps links as links and the files' permissions.
file(COPY "${BUNDLE}" DESTINATION "${STAGE}/Quorlam3D")
get_filename_component(bundle_name "${BUNDLE}" NAME)
if(NOT bundle_name STREQUAL "Quorlam3D.ofx.bundle")
  file(RENAME "${STAGE}/Quorlam3D/${bundle_name}" "${STAGE}/Quorlam3D/Quorlam3D.ofx.bundle")
endif()
set(staged "${STAGE}/Quorlam3D/Quorlam3D.ofx.bundle")
if(NOT EXISTS "${staged}/Contents/Resources/maps3d")
  file(MAKE_DIRECTORY "${staged}/Contents/Resources/maps3d")
  file(COPY "${EXAMPLE}/" DESTINATION "${staged}/Contents/Resources/maps3d/hamburg")
endif()
if(IMPORTER)
  file(COPY "${IMPORTER}" DESTINATION "${staged}/Contents/Resources/tools")
endif()
execute_process(COMMAND "${PACKER}" "${STAGE}" Quorlam3D "${RESOURCES}" "${VERSION}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Packen der Installer-Ressourcen fehlgeschlagen.")
endif()
