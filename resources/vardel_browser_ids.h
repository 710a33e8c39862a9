/* The Vardel browser (dialog 155): controls 101 to 117. */
#ifndef RETRODISK_VARDEL_BROWSER_IDS_H
#define RETRODISK_VARDEL_BROWSER_IDS_H

#define IDC_VB_VARDELS 101      /* list: one line per Vardel */
#define IDC_VB_CAT 102          /* list: the current Vardel's files */
#define IDC_VB_SELECTION 103    /* list: "Selected/copied:" */
#define IDC_VB_SAVE_BIN 104     /* check box "Save bin." */
#define IDC_VB_CLEAR 107        /* "Clear select." */
#define IDC_VB_SAVE 108         /* "Save sel." */
#define IDC_VB_EXIT 109         /* "Exit" */
#define IDC_VB_TRINFO 110       /* status line "Trinfo" */
#define IDC_VB_IMPORT 111       /* "PC > Var." */
#define IDC_VB_UFINFO 112       /* "UFinfo": used and free */
#define IDC_VB_ERASE 113        /* "Erase sel." */
#define IDC_VB_HEADERLESS 114   /* edit beside "H'less:" */
#define IDC_VB_RENAME 115       /* edit beside "Rename:" */
#define IDC_VB_GUESS 116        /* "Guess geo." */
#define IDC_VB_SPAN 117         /* label "Vardels:": a click hands the span back */

#endif
