/* Resource ids shared by applet.c and applet.rc. */
#define IDS_APPLET_NAME 1
#define IDS_APPLET_INFO 2
