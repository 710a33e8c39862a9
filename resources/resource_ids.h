/* Resource and control identifiers of the dialog templates. Shared by the
   .rc file and the code, so plain C preprocessor definitions only. */
#ifndef RETRODISK_RESOURCE_IDS_H
#define RETRODISK_RESOURCE_IDS_H

/* The main window template is named by the string "DIALOG_NAME". */

/* Icon and picture-button bitmaps. */
#define IDI_PROGRAM 100
#define IDB_READ 1
#define IDB_READ_PRESSED 2
#define IDB_FILE_TRANSFER 3
#define IDB_FILE_TRANSFER_PRESSED 4
#define IDB_WRITE 5
#define IDB_WRITE_PRESSED 6
#define IDB_QUIT 7
#define IDB_HOMESITE 8
#define IDB_REFRESH 9
#define IDB_REFRESH_PRESSED 10
#define IDB_OPEN_IMAGE 11
#define IDB_OPEN_IMAGE_PRESSED 12
#define IDB_HELP 13
#define IDB_CREATE_IMAGE 14
#define IDB_INIT 15
#define IDB_SIZE_CHS 16
#define IDB_LBA 17

/* Main window controls. */
#define IDC_OPEN_IMAGE 1000
#define IDC_HELP_BUTTON 1001
#define IDC_READ 1003
#define IDC_WRITE 1004
#define IDC_RAW 1005
#define IDC_HDF 1006
#define IDC_HDF256 1007
#define IDC_REFRESH 1008
#define IDC_DRIVE_LIST 1009
#define IDC_START_SECTOR 1010
#define IDC_SECTOR_COUNT 1011
#define IDC_INFO_GROUP 1012
#define IDC_CHS_GROUP 1013
#define IDC_SECTORS_PER_TRACK 1014
#define IDC_FORMAT_GROUP 1015
#define IDC_QUIT 1016
#define IDC_SIZE_CHS 1017
#define IDC_SELECTED 1018
#define IDC_CONTENT 1019
#define IDC_COUNT_LINE 1020
#define IDC_SELECTED_IS 1021
#define IDC_PRODUCT 1022
#define IDC_RWINFO 1023
#define IDC_CREATE_IMAGE 1024
#define IDC_INIT 1025
#define IDC_LBA 1026
#define IDC_FILE_TRANSFER 1027
#define IDC_SWAP_LH 1028
#define IDC_PROGRESS 1034
#define IDC_HOMESITE 1040
#define IDC_HEADS 103
#define IDC_CYLINDERS 104

/* The tool dialogs. */
#define DIALOG_VARDEL_BROWSER 155
#define DIALOG_VARDEL_INIT 201
#define DIALOG_GEMDOS_BROWSER 301

#include "vardel_browser_ids.h"
#include "vardel_init_ids.h"
#include "gemdos_browser_ids.h"

#endif
