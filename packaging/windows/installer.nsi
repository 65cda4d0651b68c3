; The Windows installer of both programs: a 64-bit installer that puts them in Program Files, adds
; a Start-menu shortcut for each, and registers an uninstaller in Apps & features that removes all
; of it. Both take /S for a silent run. It changes nothing outside its folder, its two shortcuts
; and its one registry key; the programs themselves keep no settings.
;
; Built by the Windows build's windows_installer target (packaging/windows/CMakeLists.txt), which
; defines VERSION, VERSION4 (four numbers), PACKAGE, PRODUCT, PUBLISHER, COPYRIGHT, STAGE (the
; folder with the files to install), ICON and OUTFILE, and the shortcuts' texts ORBILAN_NAME,
; ORBILAN_COMMENT, SINUARO_NAME and SINUARO_COMMENT.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true
ManifestSupportedOS all

!include MUI2.nsh
!include FileFunc.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PACKAGE}"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
; A new version goes where the last one was installed.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (c) ${COPYRIGHT}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  ; For every user: the shortcuts in the common Start menu, the key in HKLM's 64-bit view.
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Section "Install"
  SetOutPath "$INSTDIR"
  File "${STAGE}/orbilan.exe"
  File "${STAGE}/sinuaro.exe"
  File "${STAGE}/README.txt"
  File "${STAGE}/LICENSE.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortCut "$SMPROGRAMS\${ORBILAN_NAME}.lnk" "$INSTDIR\orbilan.exe" "" \
    "$INSTDIR\orbilan.exe" 0 SW_SHOWNORMAL "" "${ORBILAN_COMMENT}"
  CreateShortCut "$SMPROGRAMS\${SINUARO_NAME}.lnk" "$INSTDIR\sinuaro.exe" "" \
    "$INSTDIR\sinuaro.exe" 0 SW_SHOWNORMAL "" "${SINUARO_COMMENT}"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\sinuaro.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${ORBILAN_NAME}.lnk"
  Delete "$SMPROGRAMS\${SINUARO_NAME}.lnk"
  Delete "$INSTDIR\orbilan.exe"
  Delete "$INSTDIR\sinuaro.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: files a user put there stay.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; This runs as a copy in a folder of the temporary folder, which NSIS deletes at the next
  ; restart but leaves that folder, still in use at the time; its folder goes with it now.
  RMDir /REBOOTOK "$EXEDIR"
SectionEnd
