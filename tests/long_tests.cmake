# The tests that take longest, with their seconds on two quiet cores of the
# sanitized build. ctest starts tests in order of this cost, so the long ones
# run first and the short ones fill the cores at the end instead of one long
# test running alone. Tests not listed cost nothing and start in their order;
# a name no longer found is passed over. Read when ctest lists each test
# program's tests (see lumora_add_gtest).
set(lumora_long_tests
    MainWindowEveryPage.TheWheelScrollsEveryPageAndEditsOnlyTheFieldInFocus 109
    SharedFolderDb.AChangeCutShortAtAnyCallIsRepairedByTheNextRefresh 79
    DbCutShort.EachChangeCutShortAtEachStepIsRepairedByTheNextRefresh 55
    EveryUserDiskDb.ARefreshDeletesTheUnfinishedCopiesOfAChangeKilledHalfWay 53
    MainWindowPlace.AWindowLeftWhollyOnATallerScreenOpensWholeOnALowerOne 51
    MainWindowPlace.AJobFromALargerScreenOpensWithinTheSmallerOne 48
    KdmEntries.ARenameCutShortIsFinishedByTheNextRefresh 46
    MainWindowPlace.TheNormalPlaceAtTheTopComesBackExactly 45
    MainWindowProgram.ALutFileThatCannotBeReadKeepsItsPathAndIsNamedWithItsReason 44
    Startup.DamagedLockFilesDoNotKeepTheProgramOut 41
    MainWindowKeyboard.AJobIsDoneOnEveryPageWithTheKeyboardAlone 39
    MainWindowPlace.MaximizedAndFullScreenJobsOpenSoAndKeepTheNormalPlace 39
    DbCutShort.AnAddOfManyFilesWritesTheListsOnce 39
    SettingsFilesProgram.WhatAJobLeavesIsWrittenBeforeItEndsAndAFailureIsTold 36
    KdmReader.NamespaceDeclarationsCarriedIntoTheExtensionsAreBounded 36
    KdmEntries.ARefreshFinishesARenameItRecordedAndRemovesNothingElse 35
    SettingsFilesProgram.NoSettingsFileHoldsOrFloodsTheProgram 35
    KdmLayouts.WhatOtherToolsWriteIsReadCheckedDecryptedAndWrittenAgain 35
    DbCutShort.ARenameOfACopyInAnotherFormCutShortIsRepairedByTheNextRefresh 34
    MainWindowProgram.NoLockShapeHoldsTheJob 31
    MainWindowProgram.AFileSizeLimitLeavesTheSettingsFilesWhole 30
    MainWindowPlace.EachJobOpensWhereTheLastOneLeftTheWindow 29
    MainWindowEveryPage.AControlTheProgramTakesAwayLeavesTheFocusOnItsPage 29
    MainWindowPlace.TheStartWarningFitsASmallScreen 29
    KdmManager.ARemovalCutShortIsToldNothingByTheNextRefresh 28
    MainWindowBoxesShown.ARefreshAnsweredWithTheKeyboardGivesTheFocusBackToRefresh 27
    MainWindowPlace.AWindowLeftWhollyOnALargerScreenOpensWholeOnASmallerOne 26
    KdmReader.DocumentsAboveTheSignedSizeAreRefused 26
    UserEnvironmentJobs.AKdmWindowIsJudgedAndKeptInTheZoneOfTheTask 26
    SettingsFilesProgram.ASettingsFolderOfSomeoneElseIsNamedOnceForWhatEachJobWrites 25
    SettingsFilesProgram.EachSettingsFileProblemIsToldOnce 25
    Startup.SecondInstanceIsRefusedWhileTheFirstRuns 25
    UserEnvironmentJobs.AJobWithTimedTextALutAMatrixAndANewKdmWindowIsWrittenAsInTheCLocale 24
    KdmOtherSigners.TextFormsOfOtherSignersVerifyLikeTheLibrarysOwn 22
    SettingsFilesProgram.NothingButTheProgramsOwnFilesIsRemoved 21
    KdmWriter.DocumentTooLargeToSignIsRefused 21
    MainWindowPointer.AReturnToTheWindowLeavesThePageWhereTheUserScrolledIt 21
    Startup.ConcurrentStartsLeaveExactlyOneInstance 20
    KdmNameTypes.TextsOfLongAndOtherlyTypedNamesNameTheirCertificates 20
    ProfileManager.KilledSavesLeaveNoSecondProfile 20
    UserEnvironmentJobs.TheSampleJobIsWrittenAsInTheCLocale 20
    SignatureTest.SignersKeepSignedDocumentsWithinTheLimit 19
    SettingsFilesProgram.AStoreNothingIsToChangeInIsNeitherLockedNorNamed 19
    SettingsFilesProgram.AManagedSettingsFolderIsNamedInOneBoxAtTheStart 19
    DbCutShort.ARefreshCutShortIsFinishedByTheNext 19
    SettingsFilesProgram.ALinkedSettingsFileIsWrittenThroughItsLink 19
    MainWindowPointer.AClickOnAControlHalfInViewActsOnIt 18
    MainWindowPlace.OnASmallScreenTheWindowAndTheNamingDialogFit 18
    Startup.CommandLinesWithoutJobWindow 18
    MainWindowProgram.ATaskFileThatCannotBeReadIsRefusedWithItsReason 18
    Startup.JobWhoseStartFailsEndsBeforeTheWindow 17
    SettingsFile.TheCostliestShapesUnderTheLimitAreReadWithinTheirBudget 17
    SignerSearch.AMissingSignerIsToldWithWhy 16
    KdmEntries.OnAFolderIgnoringCaseAnotherSpellingOfTheKdmIsTheKdm 16
    Startup.HostileTaskInputsStillReachTheWindow 15
    Startup.PathArgumentsThatDoNotSurviveTheLocaleAreRefused 15
    SettingsFilesProgram.ASiblingsLinesComeBackAsTheyWere 15
    MainWindowProgram.EmptySettingsLocksDoNotHoldTheJob 15
    KdmNameForms.KeyEntriesAndRecipientInOtherFormsCheckCleanAndDecrypt 15)
while(lumora_long_tests)
  list(POP_FRONT lumora_long_tests name seconds)
  set_tests_properties("${name}" PROPERTIES COST ${seconds})
endwhile()
