#pragma once
// Identifiers of the engine's own resources: the controls of the wizard's dialog templates, which
// every page shares, and the default pictures. Read by the resource compiler as well, so only
// plain #defines.

// Controls.
#define IDC_FORWARD          1001  // the default button: OK, Next, I agree, Install, Finish
#define IDC_BACKOUT          1003  // Cancel, or the backward choice (I do not agree)
#define IDC_TEXT_VIEW        1005  // license or readme text
#define IDC_PROGRESS_BAR     1007
#define IDC_PROMPT           1009  // the page's main prompt or message; the progress status
#define IDC_CURRENT_ITEM     1011  // the file or step the progress page is at
#define IDC_BROWSE           1013
#define IDC_FOLDER           1015  // installation or Start Menu folder
#define IDC_LANGUAGES        1017
#define IDC_PASSWORD         1019
#define IDC_PICTURE          1021  // picture panel (side picture or full-height picture)
#define IDC_OPEN_DOCUMENT    1023  // summary check boxes
#define IDC_RUN_PROGRAM      1025
#define IDC_SHOW_LOG         1027
#define IDC_OPEN_FURTHER     1029
#define IDC_HEADER_BAND      1032
#define IDC_HEADER_TITLE     1034
#define IDC_HEADER_SUBTITLE  1035
#define IDC_SPACE_REQUIRED   1036
#define IDC_SPACE_AVAILABLE  1037
#define IDC_PASSWORD_LABEL   1039
#define IDC_LINK             1040  // the greeting's SysLink
#define IDC_WHITE_AREA       1042  // the white background of the full-picture pages

// Default pictures (bitmaps).
#define IDB_SIDE_PICTURE     201  // for IDC_PICTURE
#define IDB_HEADER_BAND      202  // for IDC_HEADER_BAND
#define IDB_BUTTON_ACCEPT    203  // 10 x 10 with alpha, before the default button's caption
#define IDB_BUTTON_CANCEL    204  // before Cancel's
#define IDB_BUTTON_FOLDER    205  // before Browse's
