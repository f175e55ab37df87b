// automation/dispids.h: the dispatch identifiers of the Outlook object model's navigation members.
#pragma once

#include "automation/dispatch.h"

namespace automation::dispid {

constexpr DispId kGetNamespace = 0x110;       // Application: method, "MAPI" -> NameSpace
constexpr DispId kLogon = 0x2105;             // NameSpace: method, four VARIANTs
constexpr DispId kLogoff = 0x2106;            // NameSpace: method
constexpr DispId kGetFolderFromID = 0x2108;   // NameSpace: method, EntryID, VARIANT StoreID
constexpr DispId kGetDefaultFolder = 0x210B;  // NameSpace: method, 32-bit folder number
constexpr DispId kFolders = 0x2103;           // NameSpace, MAPIFolder: property
constexpr DispId kCount = 0x50;               // Folders, Items, UserProperties: property
constexpr DispId kItem = 0x51;                // Folders, Items, UserProperties: method, VT_I4
constexpr DispId kName = 0x3001;              // MAPIFolder, UserProperty: property
constexpr DispId kEntryID = 0xF01E;           // MAPIFolder: property
constexpr DispId kStoreID = 0x3108;           // MAPIFolder: property
constexpr DispId kDefaultItemType = 0x3106;   // MAPIFolder: property
constexpr DispId kItems = 0x3100;             // MAPIFolder: property
constexpr DispId kUserProperties = 0xF816;    // item: property
constexpr DispId kType = 0x6D;                // UserProperty: property
constexpr DispId kValue = 0x0;                // UserProperty: property
constexpr DispId kCategories = 0x9000;        // item: property, array of strings
constexpr DispId kUnRead = 0xF01C;            // item: property

// The Outlook stand-in's own item members, property gets answering VT_BSTR; Outlook has no such
// members and answers DISP_E_MEMBERNOTFOUND.
constexpr DispId kStandInSource = 0x7A560001;  // where the item comes from: its file, its place
constexpr DispId kStandInFault = 0x7A560002;   // empty when the item can be decoded, else why not

}  // namespace automation::dispid
