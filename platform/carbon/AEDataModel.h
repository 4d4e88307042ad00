#pragma once
// Descriptor lists, as far as the file dialogs' replies use them: a list of
// FSSpec records.
#include "carbon/CarbonTypes.h"

typedef UInt32 DescType;
typedef UInt32 AEKeyword;
typedef long Size;

enum : DescType {
    typeNull = 'null',
    typeAEList = 'list',
    typeFSS = 'fss ',
};
enum : AEKeyword { keyAEWildCard = '****' };
enum : OSErr {
    errAECoercionFail = -1700,
    errAEDescNotFound = -1701,
};

struct AEDesc {
    DescType descriptorType;
    struct OpaqueAEDataStorage* dataHandle;
};
typedef AEDesc AEDescList;

OSErr AECountItems(const AEDescList* list, SInt32* count);
// Item index (from 1) as desiredType: typeFSS or typeWildCard.
OSErr AEGetNthPtr(const AEDescList* list, SInt32 index, DescType desiredType, AEKeyword* keyword,
                  DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize);
OSErr AEDisposeDesc(AEDesc* desc);
