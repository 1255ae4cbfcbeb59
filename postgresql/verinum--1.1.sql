-- Verinum's checks as SQL functions. A type is a batch keyword: 'isbn13',
-- 'gtin14', ... An unknown keyword written in the query is an error; one taken
-- from a row gives 'unknown_type' from verinum_check and NULL from the others.
\echo Use "CREATE EXTENSION verinum" to load this file. \quit

CREATE FUNCTION verinum_type_support(internal) RETURNS internal
  AS 'MODULE_PATHNAME', 'verinum_type_support' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

CREATE FUNCTION verinum_check(number text, type text) RETURNS text
  AS 'MODULE_PATHNAME', 'verinum_check_text'
  LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE SUPPORT verinum_type_support;
CREATE FUNCTION verinum_check(number bytea, type text) RETURNS text
  AS 'MODULE_PATHNAME', 'verinum_check_bytea'
  LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE SUPPORT verinum_type_support;
COMMENT ON FUNCTION verinum_check(text, text) IS
  'verdict of a number as a type: valid, invalid, invalid_length, checksum or unknown_type';
COMMENT ON FUNCTION verinum_check(bytea, text) IS
  'verdict of a number as a type: valid, invalid, invalid_length, checksum or unknown_type';

CREATE FUNCTION verinum_is_valid(number text, type text) RETURNS boolean
  AS 'MODULE_PATHNAME', 'verinum_is_valid_text'
  LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE SUPPORT verinum_type_support;
CREATE FUNCTION verinum_is_valid(number bytea, type text) RETURNS boolean
  AS 'MODULE_PATHNAME', 'verinum_is_valid_bytea'
  LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE SUPPORT verinum_type_support;
COMMENT ON FUNCTION verinum_is_valid(text, text) IS 'whether a number is valid as a type';
COMMENT ON FUNCTION verinum_is_valid(bytea, text) IS 'whether a number is valid as a type';

CREATE FUNCTION verinum_expected(number text, type text) RETURNS text
  AS 'MODULE_PATHNAME', 'verinum_expected_text'
  LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE SUPPORT verinum_type_support;
CREATE FUNCTION verinum_expected(number bytea, type text) RETURNS text
  AS 'MODULE_PATHNAME', 'verinum_expected_bytea'
  LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE SUPPORT verinum_type_support;
COMMENT ON FUNCTION verinum_expected(text, text) IS
  'the check character that belongs at the check position of a number as a type';
COMMENT ON FUNCTION verinum_expected(bytea, text) IS
  'the check character that belongs at the check position of a number as a type';

CREATE FUNCTION verinum_convert(number text, type text, "to" text) RETURNS text
  AS 'MODULE_PATHNAME', 'verinum_convert_text'
  LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE SUPPORT verinum_type_support;
CREATE FUNCTION verinum_convert(number bytea, type text, "to" text) RETURNS text
  AS 'MODULE_PATHNAME', 'verinum_convert_bytea'
  LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE SUPPORT verinum_type_support;
COMMENT ON FUNCTION verinum_convert(text, text, text) IS 'a valid number written as another type';
COMMENT ON FUNCTION verinum_convert(bytea, text, text) IS 'a valid number written as another type';

CREATE FUNCTION verinum_detect(number text) RETURNS text[]
  AS 'MODULE_PATHNAME', 'verinum_detect_text'
  LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION verinum_detect(number bytea) RETURNS text[]
  AS 'MODULE_PATHNAME', 'verinum_detect_bytea'
  LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
COMMENT ON FUNCTION verinum_detect(text) IS 'the types a number is valid as';
COMMENT ON FUNCTION verinum_detect(bytea) IS 'the types a number is valid as';
