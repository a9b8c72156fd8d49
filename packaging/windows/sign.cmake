# Signs one Windows file in place (a program, an installer, an MSI) with
# SHA-256 Authenticode, by osslsigncode:
#
#   cmake -Dfile=FILE -P sign.cmake
#
# with the certificate scripts/windows --sign was given, in the environment:
#
#   ZORBELINGE_SIGN_PFX            the certificate with its key (PKCS#12)
#   ZORBELINGE_SIGN_PASSWORD_FILE  a file that holds the key's password
#   ZORBELINGE_SIGN_TIMESTAMP_URL  (optional) a time-stamping service (RFC
#                                  3161), so that the signature stays valid
#                                  after the certificate has expired
#
# The password is read from its file by osslsigncode itself: it is never on
# a command line, where other users' `ps` would show it, nor in a log.
#
# Run for zorbelinge.exe before it is packed (cpack-pre-build.cmake), for
# the uninstaller as makensis writes it into the installer, and for the
# installer and the MSI once made.

foreach(name ZORBELINGE_SIGN_PFX ZORBELINGE_SIGN_PASSWORD_FILE)
  if(NOT DEFINED ENV{${name}} OR NOT EXISTS "$ENV{${name}}")
    message(FATAL_ERROR "sign.cmake: ${name} names no file ('$ENV{${name}}')")
  endif()
endforeach()
if(NOT EXISTS "${file}")
  message(FATAL_ERROR "sign.cmake: no file to sign at '${file}'")
endif()
find_program(osslsigncode osslsigncode REQUIRED)

set(timestamp)
if(DEFINED ENV{ZORBELINGE_SIGN_TIMESTAMP_URL})
  set(timestamp -ts "$ENV{ZORBELINGE_SIGN_TIMESTAMP_URL}")
endif()
file(REMOVE "${file}.signed")
execute_process(COMMAND "${osslsigncode}" sign -pkcs12 "$ENV{ZORBELINGE_SIGN_PFX}"
                        -readpass "$ENV{ZORBELINGE_SIGN_PASSWORD_FILE}" -h sha256 -n Zorbelinge ${timestamp}
                        -in "${file}" -out "${file}.signed"
                RESULT_VARIABLE failed OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(failed)
  file(REMOVE "${file}.signed")
  message(FATAL_ERROR "osslsigncode could not sign ${file}:\n${log}")
endif()
file(RENAME "${file}.signed" "${file}")
message(STATUS "Signed ${file}")
