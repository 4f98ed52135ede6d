// The PostgreSQL test database helper of the database tests, built into this suite as well.
#include "database/pg_test_db.cpp"
