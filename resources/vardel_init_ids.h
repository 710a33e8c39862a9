/* Disk initialisation with Vardels (dialog 201): controls 202 to 218. */
#ifndef RETRODISK_VARDEL_INIT_IDS_H
#define RETRODISK_VARDEL_INIT_IDS_H

#endif
