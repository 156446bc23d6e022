; The Windows installer of itemed: per user, into %LOCALAPPDATA%\Programs\itemed, no administrator
; prompt; a Start menu shortcut; an entry in the user's list of installed programs; an uninstaller that
; removes what the installer made and nothing else (the command line's backups stay). /S for silent use.
; Russian or English pages, after the language of Windows.
;
; Made by tools/windows/package:
;   makensis -DVERSION=1.0.0 -DSTAGE=<folder of the files> -DICON=<.ico> -DOUTFILE=<setup.exe> -DLISTS=<folder> installer.nsi
; LISTS holds files.nsh (File lines, in order) and unfiles.nsh (the Delete and RMDir lines of the same files).

; A 64-bit installer (Debian's NSIS ships the amd64 stubs), Unicode: it starts only where itemed runs.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma
SetDateSave on
CRCCheck on

!include "MUI2.nsh"

!define APP "itemed"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\itemed"
!define PUBLISHER "The itemed developers"

Name "${APP} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${APP}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${APP} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${APP}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "${APP} ${VERSION} setup"
VIAddVersionKey /LANG=0 "LegalCopyright" "GPL-3.0-or-later"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\itemed.exe"
!define MUI_UNFINISHPAGE_NOAUTOCLOSE

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_UNPAGE_FINISH

; The first language is the one used when Windows' is neither.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Russian"

LangString ShortcutName ${LANG_ENGLISH} "itemed"
LangString ShortcutName ${LANG_RUSSIAN} "itemed"
LangString BackupsKept ${LANG_ENGLISH} \
    "The backups of your saves made by itemed-cli are kept in $LOCALAPPDATA\itemed\backups. Delete that folder yourself if you no longer need them."
LangString BackupsKept ${LANG_RUSSIAN} \
    "Резервные копии сохранений, сделанные itemed-cli, остались в папке $LOCALAPPDATA\itemed\backups. Если они больше не нужны, удалите ее сами."
Function .onInit
    SetRegView 64
FunctionEnd

Section "itemed"
    SetOutPath "$INSTDIR"
    !include "${LISTS}\files.nsh"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    SetOutPath "$INSTDIR"
    CreateShortcut "$SMPROGRAMS\itemed.lnk" "$INSTDIR\itemed.exe" "" "$INSTDIR\itemed.exe" 0

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\itemed.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ; The size of what was installed, in KiB, as the list of programs shows it.
    SectionGetSize 0 $0
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
    SetRegView 64
FunctionEnd

Section "Uninstall"
    ; Only the files the installer wrote, by name; a folder goes only when it is empty then.
    !include "${LISTS}\unfiles.nsh"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\itemed.lnk"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    DetailPrint "$(BackupsKept)"
    IfFileExists "$LOCALAPPDATA\itemed\backups\*.*" 0 +2
        MessageBox MB_ICONINFORMATION|MB_OK "$(BackupsKept)" /SD IDOK
SectionEnd
