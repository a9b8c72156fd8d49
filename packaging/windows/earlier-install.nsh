; Included by the installer (CPACK_NSIS_DEFINES): what it does about an
; earlier install, and how it ends where it cannot install. A silent install
; (/S) never waits for a person: it installs, or it ends with a non-zero exit
; code and says why in %TEMP%\zorbelinge-setup.log.

!include LogicLib.nsh

; A file that cannot be written ends the install (exit code 2 when silent)
; instead of being skipped, which a silent install would do without a word.
AllowSkipFiles off

; Appends a line to %TEMP%\zorbelinge-setup.log: where a silent install run
; by a school's software distribution says what it could not do.
Function ZorbelingeLog
  Exch $0
  Push $1
  FileOpen $1 "$TEMP\zorbelinge-setup.log" a
  FileSeek $1 0 END
  FileWrite $1 "Zorbelinge ${VERSION} setup: $0$\r$\n"
  FileClose $1
  Pop $1
  Pop $0
FunctionEnd

!macro ZorbelingeLog text
  Push "${text}"
  Call ZorbelingeLog
!macroend

; Why the install stopped, where it was not a file that could not be written.
Var ZorbelingeFailure

Function .onInstFailed
  ${If} $ZorbelingeFailure == ""
    StrCpy $ZorbelingeFailure "a file could not be written there"
  ${EndIf}
  !insertmacro ZorbelingeLog "not installed into $INSTDIR: $ZorbelingeFailure"
FunctionEnd

; Called before the files are installed: an earlier install of any version,
; wherever the uninstall key says it is, is taken away by its own
; uninstaller, silently, unless its program is running. Run in place, which
; lets the installer wait for it, that uninstaller can delete neither itself
; nor its folder: both go here. Where it is missing or fails, the files are
; installed over what is there.
Function ZorbelingeRemoveEarlierInstall
  ReadRegStr $0 HKLM "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zorbelinge" "UninstallString"
  ${If} $0 == ""
    Return
  ${EndIf}
  ; "C:\...\Uninstall.exe", quoted: the uninstaller, and the folder it is in.
  StrCpy $1 $0 1
  ${If} $1 == '"'
    StrCpy $0 $0 "" 1
    StrCpy $0 $0 -1
  ${EndIf}
  StrCpy $1 $0 -14
  ; A program still running from there keeps its file: then nothing is
  ; changed, rather than an install half taken away.
  ${If} ${FileExists} "$1\zorbelinge.exe"
    ClearErrors
    FileOpen $2 "$1\zorbelinge.exe" a
    ${If} ${Errors}
      StrCpy $ZorbelingeFailure "$1\zorbelinge.exe is in use (is the program running?)"
      Abort
    ${EndIf}
    FileClose $2
  ${EndIf}
  ${IfNot} ${FileExists} "$0"
    !insertmacro ZorbelingeLog "the earlier install in $1 has no uninstaller: installing over it"
    Return
  ${EndIf}
  ClearErrors
  ExecWait '"$0" /S _?=$1' $2
  ${If} ${Errors}
  ${OrIf} $2 != 0
    !insertmacro ZorbelingeLog "the uninstaller of the earlier install in $1 failed ($2): installing over it"
  ${EndIf}
  Delete "$0"
  RMDir "$1"
FunctionEnd
