// The settings store, autosave, background save, owner markers, restore
// records and recovery as the shell calls them, in one include.
#pragma once
#include "app/document/autosave.h"
#include "app/document/crash_recovery.h"
#include "app/document/recovery_files.h"
#include "app/document/restore_records.h"
#include "app/document/settings_store.h"
