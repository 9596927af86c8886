#include "platform/platform.h"

#include <windows.h>

bool Run_As_Admin()
{
    // Membership as the token sees it: under UAC an administrator's ordinary token holds the
    // group only for denying, and CheckTokenMembership counts only enabled groups.
    SID_IDENTIFIER_AUTHORITY nt_authority = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    if (!AllocateAndInitializeSid(&nt_authority, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                  DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &administrators))
        return false;
    BOOL member = FALSE;
    if (!CheckTokenMembership(nullptr, administrators, &member))
        member = FALSE;
    FreeSid(administrators);
    return member == TRUE;
}

bool System_Locale_Is_Chinese()
{
    // 0x0804 is zh-CN only; Taiwan, Hong Kong and Singapore keep the English texts.
    return GetSystemDefaultLCID() == 0x0804;
}
