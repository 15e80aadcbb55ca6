# The per-machine MSI beside the per-user installer, made by msitools' wixl
# from the installer's staging folder, so both carry the same files (the
# program signed there when the build signs); the MSI is signed itself.

find_program(QOVRA_WIXL wixl)
if(NOT QOVRA_WIXL)
  message(FATAL_ERROR "missing wixl: the Windows MSI is made with it "
                      "(apt-get install wixl; or ${QOVRA_DEPENDENCY_HINT})")
endif()

# Windows Installer knows every version of the product by this code, so a
# newer MSI replaces an older one: it never changes.
set(QOVRA_MSI_UPGRADE_CODE "22AC0337-16A8-41C8-BE0D-5587E2C2B958")
# One product code per version, so that two builds of a version are one
# product to Windows.
function(qovra_msi_product_code out_var version)
  string(UUID code NAMESPACE "${QOVRA_MSI_UPGRADE_CODE}" NAME "${version}" TYPE SHA1 UPPER)
  set(${out_var} "${code}" PARENT_SCOPE)
endfunction()
qovra_msi_product_code(product_code "${QOVRA_VERSION}")

set(QOVRA_MSI "${CMAKE_BINARY_DIR}/${QOVRA_PRODUCT}-${QOVRA_VERSION}.msi")
set(QOVRA_MSI_SOURCE "${PROJECT_SOURCE_DIR}/packaging/windows/QovraChat.wxs")
# What every MSI of this build is made with; the version and its product
# code come on top. The MSI test makes an older version with the same.
set(QOVRA_MSI_WIXL_ARGUMENTS -a x64 -D Product=${QOVRA_PRODUCT} -D Maker=${QOVRA_MAKER}
                             -D UpgradeCode=${QOVRA_MSI_UPGRADE_CODE}
                             -D "SetupUninstallKey=Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${QOVRA_IDENTIFIER}")
get_target_property(msi_stage windows-installer QOVRA_STAGE)
qovra_sign_command(sign_msi "${QOVRA_MSI}")
add_custom_command(
  OUTPUT "${QOVRA_MSI}"
  COMMAND ${QOVRA_WIXL} ${QOVRA_MSI_WIXL_ARGUMENTS} -D Version=${QOVRA_VERSION} -D ProductCode=${product_code}
          -o "${QOVRA_MSI}" "${QOVRA_MSI_SOURCE}"
  ${sign_msi}
  # wixl finds the files relative to the folder it runs in.
  WORKING_DIRECTORY "${msi_stage}"
  # The installer's step makes the staging folder anew.
  DEPENDS "${QOVRA_INSTALLER}" windows-installer "${QOVRA_MSI_SOURCE}"
          ${QOVRA_SIGN_DEPENDS}
  COMMENT "Making the Windows MSI ${QOVRA_PRODUCT}-${QOVRA_VERSION}.msi"
  VERBATIM)
add_custom_target(windows-msi ALL DEPENDS "${QOVRA_MSI}")
# The MSI test finds it, and what makes another version of it, here.
set_target_properties(windows-msi PROPERTIES QOVRA_MSI_FILE "${QOVRA_MSI}" QOVRA_MSI_SOURCE "${QOVRA_MSI_SOURCE}"
                                             QOVRA_MSI_WIXL "${QOVRA_WIXL}"
                                             QOVRA_MSI_WIXL_ARGUMENTS "${QOVRA_MSI_WIXL_ARGUMENTS}")
