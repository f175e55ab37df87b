// standin/objects.h: the stand-in's Outlook objects, from Application down to UserProperty.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "automation/dispatch.h"
#include "standin/store.h"

namespace standin {

// The object model the driver uses, each object answering exactly the members Outlook answers
// it with (DISPID, call kind, argument and result types) and DISP_E_MEMBERNOTFOUND for any
// other DISPID:
//
//   Application      GetNamespace("MAPI") -> NameSpace; the stand-in's own StandInCalls
//   NameSpace        Logon(profile, password, show-dialog, new-session), Logoff,
//                    GetFolderFromID(EntryID[, StoreID]), GetDefaultFolder(n), Folders
//   Folders, Items, UserProperties     Count, Item(1-based index; Folders and UserProperties
//                                      also take a name)
//   MAPIFolder       Name, EntryID, StoreID, DefaultItemType, Folders, Items
//   item             the properties of its kind (property_table.cpp), UserProperties,
//                    IsRecurring, GetRecurrencePattern (appointments and tasks); and the
//                    stand-in's own StandInSource and StandInFault (automation/dispids.h)
//   UserProperty     Name, Type, Value
//   RecurrencePattern  the pattern's properties
//
// Every NameSpace of one Application shares its session, as Outlook's single MAPI session is
// shared. Navigation before any Logon logs on to the default profile, as Outlook does when a
// client touches its folders first. The first store of the profile is the default store: the
// one GetDefaultFolder searches.
//
// Every call is counted and spends the delay that ZEDOVOVA_STANDIN_CALL_DELAY_US sets
// (call_meter.h), on the POSIX module and the Windows servers alike.

// A new Application object with one reference for the caller.
automation::DispatchPtr CreateApplication();

// A MAPIFolder object over `pFolder` (for tests and tools that hold a store directly).
automation::DispatchPtr CreateFolderObject(std::shared_ptr<CStoreFolder> pFolder);

}  // namespace standin
