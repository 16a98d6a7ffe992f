// An invoke and a result of every call control, call associated, media attachment, routeing
// registration and snapshot operation, as whole ROSE APDUs. The octets were put together
// element by element from the tags of the types, filling nearly every member; the members say
// what each element must decode as. Account codes are "77" and authorisation codes "99".
#pragma once

namespace CSTA3V6::testing {

enum Kind { kInvoke, kResult };

struct Vector {
  int value;
  Kind kind;
  const char* hex;
  const char* members;  // the members the vector holds, in wire order
};

inline const Vector kVectors[] = {
    {1, kInvoke, "a11c02010102010130146b04800200016b04800200020101ff0a01017e00",
     "heldCall activeCall connectionReservation consultOptions extensions"},
    {1, kResult, "a20a02010130050201010500", "noData"},
    {2, kInvoke, "a125020101020102301d6b0f300d80020001a10730058003313030040263647d04040275697e00",
     "callToBeAnswered correlatorData userData extensions"},
    {2, kResult, "a20a02010130050201027e00", "extensions"},
    {4, kInvoke, "a11902010102010430116b04800200017d04040275690a01037e00",
     "callToBeCleared userData reason extensions"},
    {4, kResult, "a20a02010130050201040500", "noData"},
    {5, kInvoke, "a11b02010102010530136b0480020001040263647d04040275690a0103",
     "connectionToBeCleared correlatorData userData reason"},
    {5, kResult, "a20a02010130050201050500", "noData"},
    {6, kInvoke, "a114020101020106300c6b04800200016b0480020002", "heldCall activeCall"},
    {6, kResult,
     "a241020101303c02010630376b0480020003a0133011a0066b0480020009a20730058003333030a1060a0102"
     "020101a210300630048002aabb300630048002ccdd7e00",
     "conferenceCall connections conferenceCallInfo callLinkageDataList extensions"},
    {7, kInvoke,
     "a14d0201010201073045a00480020001a10730058003323030820100830237378402393985026364a6040402"
     "756987020280a80403020280a9060a01020201018a01028b047375626a8c0264657e00",
     "existingCall consultedDevice connectionReservation accountCode authCode correlatorData "
     "userData callCharacteristics mediaCallCharacteristics callingConnectionInfo "
     "consultOptions subjectOfCall languagePreferences extensions"},
    {7, kResult,
     "a2280201013023020107301e6b0480020004a00403020280a1060a0102020101a20630048002aabb7e00",
     "initiatedCall mediaCallCharacteristics initiatedCallInfo callLinkageData extensions"},
    {9, kInvoke, "a11102010102010930096b0480020001010100", "callToBeHeld connectionReservation"},
    {9, kResult, "a20a02010130050201090500", "noData"},
    {10, kInvoke,
     "a14d02010102010a30453005800331303030068004323030318002373781023939830101820263647d040402"
     "756903020280a40403020280a5060a010202010186047375626a870264658801167e00",
     "callingDevice calledDirectoryNumber accountCode authCode autoOriginate correlatorData "
     "userData callCharacteristics mediaCallCharacteristics callingConnectionInfo "
     "subjectOfCall languagePreferences reason extensions"},
    {10, kResult,
     "a233020101302e02010a30296b0f300d80020005a10730058003313030a00403020280a1060a0102020101a2"
     "0630048002aabb7e00",
     "callingDevice mediaCallCharacteristics initiatedCallInfo callLinkageData extensions"},
    {11, kInvoke,
     "a15402010102010b304c300580033130303006800432303031a0060a01010a0100a10830060a01010a010082"
     "0101830237378402393985010086011e87026364880202807d040402756989047375626a8a0264657e00",
     "callingDevice calledDirectoryNumber signallingDetection destinationDetection "
     "defaultAction accountCode authCode autoOriginate alertTime correlatorData "
     "callCharacteristics userData subjectOfCall languagePreferences extensions"},
    {11, kResult, "a222020101301d02010b30186b048002000630060a0102020101a10630048002aabb7e00",
     "initiatedCall initiatedCallInfo callLinkageData extensions"},
    {13, kInvoke, "a11602010102010d300e6b04800200016b04800200027e00",
     "activeCall heldCall extensions"},
    {13, kResult, "a20a020101300502010d0500", "noData"},
    {14, kInvoke, "a10e02010102010e30066b0480020002", "callToBeRetrieved"},
    {14, kResult, "a20a020101300502010e7e00", "extensions"},
    {16, kInvoke, "a114020101020110300c6b04800200016b0480020002", "heldCall activeCall"},
    {16, kResult,
     "a241020101303c02011030376b0480020003a0133011a0066b0480020009a20730058003333030a1060a0102"
     "020101a210300630048002aabb300630048002ccdd7e00",
     "transferredCall connections transferredCallInfo callLinkageDataList extensions"},
    {18, kInvoke, "a125020101020112301d6b0480020001300580033530300402636480047375626a810264657e00",
     "parking parkTo correlatorData subjectOfCall languagePreferences extensions"},
    {18, kResult, "a21a020101301502011230106b0480020007a10630048002aabb7e00",
     "parkedTo callLinkageData extensions"},
    {20, kInvoke,
     "a136020101020114302e6b0480020001300580033330300a01008002373781023939820263647d0404027569"
     "83047375626a840264657e00",
     "activeCall deviceToJoin participationType accountCode authCode correlatorData userData "
     "subjectOfCall languagePreferences extensions"},
    {20, kResult,
     "a22c020101302702011430226b048002000830060a0102020101a110300630048002aabb300630048002ccdd"
     "7e00",
     "conferencedCall conferencedCallInfo callLinkageDataList extensions"},
    {50, kInvoke,
     "a13a02010102013230326b0480020001300580033430308002373781023939820263647d0404027569830202"
     "8084047375626a850264658601057e00",
     "activeCall tranferredTo accountCode authCode correlatorData userData callCharacteristics "
     "subjectOfCall languagePreferences reason extensions"},
    {50, kResult,
     "a241020101303c02013230376b0480020003a0133011a0066b0480020009a20730058003333030a1060a0102"
     "020101a210300630048002aabb300630048002ccdd7e00",
     "transferredCall connections transferredCallInfo callLinkageDataList extensions"},
    {74, kInvoke, "a11102010102014a3009300580033130307e00", "snapshotObject extensions"},
    {74, kResult, "a224020101301f02014a301a761630096b048002000181013330096b04800200028101437e00",
     "crossRefIDorSnapshotData extensions"},
    {75, kInvoke, "a10e02010102014b30066b0480020001", "snapshotObject"},
    {75, kResult,
     "a2819202010130818c02014b308186771430126307300580033130306b04800200014e010330040302028003"
     "02028061073005800331303062073005800332303065073005800331303166073005800332303181026364a2"
     "0630048002aabb83047375626aa416160568656c6c6f160a746578742f706c61696e02010585026465a61030"
     "05800331353081010ba204800200017e00",
     "crossRefIDorSnapshotData mediaCallCharacteristics callCharacteristics callingDevice "
     "calledDevice associatedCallingDeviceID associatedCalledDeviceID correlatorData "
     "callLinkageData subjectOfCall messageInfo languagePreferences deviceHistory extensions"},
    {214, kInvoke, "a119020101020200d630106b0480020001040263647d0404027569",
     "callToBeAccepted correlatorData userData"},
    {214, kResult, "a20b0201013006020200d60500", "noData"},
    {215, kInvoke, "a11f020101020200d730166b04800200010302028080047375626a810264657e00",
     "callbackConnection callCharacteristics subjectOfCall languagePreferences extensions"},
    {215, kResult, "a214020101300f020200d73009300580033630307e00", "targetDevice extensions"},
    {216, kInvoke, "a111020101020200d830086b04800200017e00",
     "callbackMessageConnection extensions"},
    {216, kResult, "a212020101300d020200d8300730058003363030", "targetDevice"},
    {217, kInvoke, "a10f020101020200d930066b0480020001", "camponConnection"},
    {217, kResult, "a20b0201013006020200d90500", "noData"},
    {218, kInvoke,
     "a143020101020200da303a6b048002000130058003373030300e300580033730313005800337303204026364"
     "7d04040275698002028081047375626a8202646583010a7e00",
     "callToBeDiverted newDestination addNewDestinationsList correlatorData userData "
     "callCharacteristics subjectOfCall languagePreferences reason extensions"},
    {218, kResult, "a20b0201013006020200da0500", "noData"},
    {219, kInvoke, "a11a020101020200db30116b04800200013005800331323304026364",
     "diallingConnection diallingSequence correlatorData"},
    {219, kResult, "a20b0201013006020200db0500", "noData"},
    {220, kInvoke, "a120020101020200dc30176b048002000130058003313030040263647d0404027569",
     "callToBePickedUp requestingDevice correlatorData userData"},
    {220, kResult, "a223020101301e020200dc30186b048002000230060a0102020101a10630048002aabb7e00",
     "pickedCall pickedCallInfo callLinkageData extensions"},
    {221, kInvoke, "a121020101020200dd3018300580033130303003800139040263647d04040275697e00",
     "newDestination pickGroup correlatorData userData extensions"},
    {221, kResult, "a221020101301c020200dd30166b048002000230060a0102020101a10630048002aabb",
     "pickedCall pickedCallInfo callLinkageData"},
    {222, kInvoke, "a11a020101020200de30116b04800200010a01007d04040275697e00",
     "intrude participationType userData extensions"},
    {222, kResult,
     "a22d0201013028020200de30226b048002000230060a0102020101a110300630048002aabb300630048002cc"
     "dd7e00",
     "conferencedCall conferencedCallInfo callLinkageDataList extensions"},
    {223, kInvoke,
     "a130020101020200df30276b0480020001300580033130308001018101008202373783023939840263647d04"
     "040275697e00",
     "activeCall joiningDevice autoOriginate participationType accountCode authCode "
     "correlatorData userData extensions"},
    {223, kResult,
     "a22b0201013026020200df30206b048002000230060a0102020101a110300630048002aabb300630048002cc"
     "dd",
     "conferencedCall conferencedCallInfo callLinkageDataList"},
    {230, kInvoke,
     "a135020101020200e6302c6b04800200018002373781023939820263648301718402028085047375626a8602"
     "6465a70580033130307e00",
     "existingCall accountCode authCode correlatorData callQualifyingData callCharacteristics "
     "subjectOfCall languagePreferences deviceInfo extensions"},
    {230, kResult, "a20b0201013006020200e60500", "noData"},
    {231, kInvoke, "a10f020101020200e730066b0480020001", "connectionToStopTone"},
    {231, kResult, "a20b0201013006020200e70500", "noData"},
    {232, kInvoke, "a123020101020200e8301a6b04800200010a010116043132332380016481010a8201327e00",
     "connectionToSendDigits digitMode charactersToSend toneDuration pulseRate pauseDuration "
     "extensions"},
    {232, kResult, "a20b0201013006020200e87e00", "extensions"},
    {233, kInvoke, "a115020101020200e9300c6b04800200010a0102020114",
     "connectionToSendTone toneToSend toneDuration"},
    {233, kResult, "a20b0201013006020200e90500", "noData"},
    {234, kInvoke, "a117020101020200ea300e6b04800200017d04040275697e00",
     "existingCall userData extensions"},
    {234, kResult, "a20b0201013006020200ea0500", "noData"},
    {244, kInvoke, "a121020101020200f430186b04800200010a010102010204026d310a01094e01037e00",
     "connection mediaServiceType mediaServiceVersion mediaServiceInstanceID connectionMode "
     "requestedConnectionState extensions"},
    {244, kResult,
     "a22e0201013029020200f430236b0480020002a005800338303004026d31a1060a0102020101a20630048002"
     "aabb7e00",
     "mediaConnection mediaDevice mediaServiceInstanceID mediaConnectionInfo callLinkageData "
     "extensions"},
    {245, kInvoke, "a112020101020200f530096b04800200010a0101", "connection mediaServiceType"},
    {245, kResult, "a20b0201013006020200f50500", "noData"},
    {248, kInvoke, "a116020101020200f8300d30058003393030030202807e00",
     "routeingDevice requestedRouteingMediaClass extensions"},
    {248, kResult, "a2150201013010020200f8300a04027231030202807e00",
     "routeRegisterReqID actualRouteingMediaClass extensions"},
    {250, kInvoke, "a10d020101020200fa300404027231", "routeRegisterReqID"},
    {250, kResult, "a20b0201013006020200fa7e00", "extensions"},
};

// The operation values of these services; each has a bound argument and result.
inline const int kOperations[] = {1,   2,   4,   5,   6,   7,   9,   10,  11,  13,  14,  16,
                                  18,  20,  50,  74,  75,  214, 215, 216, 217, 218, 219, 220,
                                  221, 222, 223, 230, 231, 232, 233, 234, 244, 245, 248, 250};

}  // namespace CSTA3V6::testing
