// GRPPASSMANAGER: makes render passes by type name and records every pass it
// made, in creation order.
//
// The type names are exact and case-sensitive; each kind carries its own
// pass name, which is not always its type name ("viewport" and "loader" make
// passes named "background", "pointshadows" one named "shadowpass", "hdr"
// one named "offscreen"). Any other type name, the empty one included, makes
// a plain GRPPASS named "pass". The new pass is neither set up nor added to a
// scene: the caller does both.
//
// The manager never deletes a pass; a dying pass takes itself out of the
// record (GRPPASS's destructor calls Forget), so Find never answers a pass
// that is gone. DestroyInstance leaves the recorded passes alive. The record
// is locked: passes may die on a loader thread while the main thread makes
// others.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "OBSERVER.h"
#include "ZVECTOR.h"

class GRPPASS;

class GRPPASSMANAGER : public GRPOBSERVER {
 public:
  GRPPASSMANAGER(const GRPPASSMANAGER&) = delete;
  GRPPASSMANAGER& operator=(const GRPPASSMANAGER&) = delete;

  // Made on first use with an empty record.
  static GRPPASSMANAGER* GetInstance();
  // Deletes the manager (its passes stay alive); the next GetInstance makes
  // a new one.
  static void DestroyInstance();
  // A pass on its way out leaves the record, when there is a manager.
  static void Forget(GRPPASS* pass);

  // A new pass of the kind named by the type name, with the priority,
  // recorded. Null only for a null type name.
  GRPPASS* Create(const char* typeName, int32_t priority);
  GRPPASS* Create(const std::string& typeName, int32_t priority) { return Create(typeName.c_str(), priority); }

  // The oldest recorded pass whose name is exactly the text; null when none
  // is (or for a null text).
  GRPPASS* Find(const char* name);
  GRPPASS* Find(const std::string& name) { return Find(name.c_str()); }

  // How many passes are recorded, and the one at a creation index.
  uint32_t GetCount();
  GRPPASS* Get(uint32_t index);

  // Takes every message and does nothing with it.
  bool Notify(int, GRPSUBJECT*) override { return true; }

 private:
  GRPPASSMANAGER() = default;

  ZVECTOR<GRPPASS*> passes;
};
