# cmake -DINSTALLER=<.../Quorlam3D-Installer/Installer> -DVERSION=<x.y> -P verify_built_package.cmake
# The package the build leaves: its own Installer --verify-payload passes and reports this build's
# version and archive, and the payload holds the plug-in, the search app, a font and the example.
get_filename_component(package "${INSTALLER}" DIRECTORY)
execute_process(COMMAND "${INSTALLER}" --verify-payload
                RESULT_VARIABLE status OUTPUT_VARIABLE record ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${INSTALLER} --verify-payload exited with ${status}:\n${record}${errors}")
endif()

function(expect_member json key expected)
  string(JSON value ERROR_VARIABLE problem GET "${json}" ${key})
  if(problem OR NOT value STREQUAL expected)
    message(FATAL_ERROR "${key}: expected '${expected}', got '${value}' ${problem}\n${json}")
  endif()
endfunction()
file(SHA256 "${package}/Resources/payload.zip" archive_digest)
expect_member("${record}" verified ON)
expect_member("${record}" product "Quorlam 3D")
expect_member("${record}" version "${VERSION}")
expect_member("${record}" payloadSHA256 "${archive_digest}")

file(READ "${package}/Resources/payload-manifest.json" manifest)
foreach(file Contents/Linux-x86-64/Quorlam3D.ofx Contents/Resources/tools/Quorlam3D-Orte
             Contents/Resources/fonts/Inter.ttf Contents/Resources/maps3d/hamburg/quorlam3d.json)
  string(JSON entry ERROR_VARIABLE problem GET "${manifest}" files "Quorlam3D.ofx.bundle/${file}")
  if(problem)
    message(FATAL_ERROR "The payload lacks Quorlam3D.ofx.bundle/${file}")
  endif()
endforeach()
