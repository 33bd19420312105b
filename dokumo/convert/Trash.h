// Removing a partial result: to the user's trash where one exists.
#pragma once

#include <QString>

// Moves a file or a folder (with its contents) to the trash without asking;
// deletes it when the platform offers no trash. Failures are ignored.
void MoveToTrash(const QString& path);
// Deletes a file; failures are ignored.
void DeleteFileQuietly(const QString& path);
