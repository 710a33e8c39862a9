/* The GemDos browser (dialog 301): controls 302 to 321, bitmaps 18 to 24. */
#ifndef RETRODISK_GEMDOS_BROWSER_IDS_H
#define RETRODISK_GEMDOS_BROWSER_IDS_H

#endif
