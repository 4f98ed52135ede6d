#pragma once
// Installs what the tests list's commands need of the application (TESTS_COMMAND_SERVICES):
// the calibration dialog in stored-tests mode, the certificate windows, APP::TestsClipboard, the
// tree and tests-window reloads. Called at start-up; UI thread only.
void InstallTestsCommandServices();
