# cmake -DBUNDLE=<Quorlam3D.ofx.bundle> [-DIMPORTER=<program>] -DSTAGE=<folder>
#       -DPACKER=<qlinstall_pack> -DRESOURCES=<folder> -DVERSION=<x.y> -P stage_payload.cmake
# Stages the built plug-in bundle under Quorlam3D/ and packs it into the installer's resources.
if(NOT IS_DIRECTORY "${BUNDLE}")
  message(FATAL_ERROR "Kein Plug-in-Bundle unter ${BUNDLE}: erst das Bundle bauen oder "
                      "QL_INSTALLER_BUNDLE setzen.")
endif()
foreach(part Contents/Linux-x86-64/Quorlam3D.ofx Contents/Resources/tools/Quorlam3D-Orte
             Contents/Resources/fonts Contents/Resources/maps3d)
  if(NOT EXISTS "${BUNDLE}/${part}")
    message(FATAL_ERROR "Dem Plug-in-Bundle fehlt ${part}.")
  endif()
endforeach()
file(REMOVE_RECURSE "${STAGE}" "${RESOURCES}")
file(MAKE_DIRECTORY "${STAGE}/Quorlam3D")
# file(COPY) keeps links as links and the files' permissions.
file(COPY "${BUNDLE}" DESTINATION "${STAGE}/Quorlam3D")
get_filename_component(bundle_name "${BUNDLE}" NAME)
if(NOT bundle_name STREQUAL "Quorlam3D.ofx.bundle")
  file(RENAME "${STAGE}/Quorlam3D/${bundle_name}" "${STAGE}/Quorlam3D/Quorlam3D.ofx.bundle")
endif()
if(IMPORTER)
  file(COPY "${IMPORTER}" DESTINATION "${STAGE}/Quorlam3D/Quorlam3D.ofx.bundle/Contents/Resources/tools")
endif()
execute_process(COMMAND "${PACKER}" "${STAGE}" Quorlam3D "${RESOURCES}" "${VERSION}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Packen der Installer-Ressourcen fehlgeschlagen.")
endif()
