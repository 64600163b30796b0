#pragma once
// The phases of an installation that have a file of their own, each named after it. The
// sequence (install_sequence.cpp) runs them in order under their conditions.
#include "install/install_run.h"

namespace setup {

void ChooseLanguage(InstallRun& run);
void ApplyLanguageTexts(InstallRun& run);
void CheckBitness(InstallRun& run);
void CheckMinimumVersion(InstallRun& run);
void CheckExcludedSystems(InstallRun& run);
void CheckMasterProduct(InstallRun& run);
void CheckSingleInstance(InstallRun& run);
void PlayGreetingSound(InstallRun& run);
void ShowGreetingPage(InstallRun& run);
void AskPassword(InstallRun& run);
// show_document_pages.cpp
void ShowLicensePages(InstallRun& run);
void ShowReadmePages(InstallRun& run);
// What the archive's items take on disk.
uint64_t ArchiveItemsSize(const Container& container);
void ComputeEstimatedSize(InstallRun& run);

// installation_batches.cpp
void RunPreInstallationBatch(InstallRun& run);
void RunUpgradeBatch(InstallRun& run);
void RunReinstallBatch(InstallRun& run);
void RunPostInstallationBatch(InstallRun& run);
void RunExitBatch(InstallRun& run);

void InstallArchive(InstallRun& run);
void IncrementSharedCounts();  // after the archive loop
void CreateShortcuts(InstallRun& run);
void WriteRegistryEntries(InstallRun& run);
void AssociateFileTypes(InstallRun& run);
void SaveUninstallData(InstallRun& run);
void NotifyRunKind(InstallRun& run);
void RemoveEmptyFolders(InstallRun& run);
void RestoreWow64Redirection(InstallRun& run);
void LaunchAfterInstallation(InstallRun& run);

}  // namespace setup
