// The settings store, autosave, background save, owner markers, restore
// records and recovery as the shell calls them, in one include.
#pragma once
#include "app/autosave.h"
#include "app/crash_recovery.h"
#include "app/recovery_files.h"
#include "app/restore_records.h"
#include "app/settings_store.h"
#include "app/update_timing.h"
