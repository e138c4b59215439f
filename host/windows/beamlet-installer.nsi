; The Windows installer of Beamlet, made by scripts/package-windows with makensis, which defines:
;   VERSION       the version shown (from the executable's version block, e.g. 1.0.0+1)
;   VERSION_QUAD  the same as four numbers for the installer's own version block
;   FILES         an include file with the macros InstallFiles and UninstallFiles, written from
;                 the staged program, so the uninstaller removes exactly what was installed
;   ICON          the program's icon
;   OUT_FILE      the installer to write
;
; Installs for all users into Program Files: the firewall rules that let devices on the local
; network reach the program need an administrator, and so does the install as a whole. The rules
; are a component of their own, ticked by default; unticking it is how a user declines them.
; Silent: "beamlet-setup.exe /S" (optionally /D=FOLDER last); "uninstall.exe /S" removes it.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"
!include "${FILES}"

!define PRODUCT "Beamlet"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Beamlet"
; The program's own rules carry the same names, so removing by name removes those too.
!define RULE "Beamlet"
!define DISCOVERY_RULE "Beamlet Discovery"

Name "${PRODUCT}"
OutFile "${OUT_FILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Beamlet developers"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\beamlet.exe"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "${PRODUCT} needs 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "${PRODUCT}" SecProgram
  SectionIn RO
  !insertmacro InstallFiles
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\beamlet.exe" "" "$INSTDIR\beamlet.exe" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\beamlet.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

; Inbound rules for the local subnet only, as the program asks for them itself at every start
; (where it usually lacks the rights): TCP for the web server, UDP for remote control and for
; finding nearby devices. Earlier copies are removed first so a reinstall leaves one of each.
Section "Allow devices on the local network through Windows Firewall" SecFirewall
  DetailPrint "Adding the firewall rules"
  Call RemoveFirewallRules
  nsExec::Exec '"$SYSDIR\netsh.exe" advfirewall firewall add rule name="${RULE}" dir=in action=allow protocol=TCP localport=8080 remoteip=localsubnet profile=any'
  Pop $0
  nsExec::Exec '"$SYSDIR\netsh.exe" advfirewall firewall add rule name="${RULE}" dir=in action=allow protocol=UDP localport=8081 remoteip=localsubnet profile=any'
  Pop $0
  nsExec::Exec '"$SYSDIR\netsh.exe" advfirewall firewall add rule name="${DISCOVERY_RULE}" dir=in action=allow protocol=UDP localport=8082 remoteip=localsubnet profile=any'
  Pop $0
SectionEnd

!macro RemoveFirewallRulesBody
  nsExec::Exec '"$SYSDIR\netsh.exe" advfirewall firewall delete rule name="${RULE}"'
  Pop $0
  nsExec::Exec '"$SYSDIR\netsh.exe" advfirewall firewall delete rule name="${DISCOVERY_RULE}"'
  Pop $0
!macroend
Function RemoveFirewallRules
  !insertmacro RemoveFirewallRulesBody
FunctionEnd
Function un.RemoveFirewallRules
  !insertmacro RemoveFirewallRulesBody
FunctionEnd

Section "Uninstall"
  DetailPrint "Removing the firewall rules"
  Call un.RemoveFirewallRules
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  !insertmacro UninstallFiles
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
