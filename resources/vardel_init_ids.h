/* Disk initialisation with Vardels (dialog 201): controls 202 to 219. */
#ifndef RETRODISK_VARDEL_INIT_IDS_H
#define RETRODISK_VARDEL_INIT_IDS_H

#define IDC_VI_LIST 202         /* list: one line per Vardel */
#define IDC_VI_DATA_KB 203      /* "Data size, KB:" of the selected Vardel */
#define IDC_VI_SMALLER 204      /* "<": one cylinder less */
#define IDC_VI_BIGGER 205       /* ">": one cylinder more */
#define IDC_VI_SLOTS 206        /* "CAT slots:" of the selected Vardel */
#define IDC_VI_FEWER_SLOTS 207  /* "<": one slot sector less */
#define IDC_VI_MORE_SLOTS 208   /* ">": one slot sector more */
#define IDC_VI_TOTAL 209        /* "Total sizes, KB:" */
#define IDC_VI_FREE 210         /* "Free:" */
#define IDC_VI_SHARE 211        /* "prom.": share in thousandths */
#define IDC_VI_PERFORM 212      /* "Perform Init" */
#define IDC_VI_EXIT 213         /* ">> EXIT >>" */
#define IDC_VI_CAPACITY 214     /* "Total disk capacity:" */
#define IDC_VI_PLACE 215        /* "Place for Vardels:" */
#define IDC_VI_DATA_AT_EDIT 216 /* the data start cylinder */
#define IDC_VI_DATA_AT 217      /* label "Data at:": a click applies 216 */
#define IDC_VI_BIG 218          /* check box "Big sectors" */
#define IDC_VI_RESULT 219       /* the result of the last "Perform Init" */

#endif
