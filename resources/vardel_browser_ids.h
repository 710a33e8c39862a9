/* The Vardel browser (dialog 155): controls 101 to 117. */
#ifndef RETRODISK_VARDEL_BROWSER_IDS_H
#define RETRODISK_VARDEL_BROWSER_IDS_H

#endif
