#pragma once
// DB_FAULT: whether a database failure is the statement's own or the database failing as a
// whole, and how the user is told. Reported with every failure (DATABASE::GetFirstFault).
#include <QString>

// NONE: the statement's own failure (its content, its text): the unit of work may pass the record
// over. Any other: the database failing as a whole, so that no later statement of the same unit
// can be trusted either: the unit ends at it and keeps nothing. TRANSACTION_LOST: a statement or
// the end of a transaction asked for after the database had rolled the transaction back by
// itself (the consequence of an earlier fault, which was reported on its own).
enum class DB_FAULT { NONE, DISK_FULL, READ_ONLY, IO_ERROR, NO_MEMORY, LOCKED, CORRUPT, CONNECTION, TRANSACTION_LOST };

// What the fault means, as a clause for the user: "the disk is full", "the database is read-only".
QString DescribeDatabaseFault(DB_FAULT fault);
// What the user can do about it, as a sentence.
QString DatabaseFaultAdvice(DB_FAULT fault);
