insert into t values('a;b', "c;d") \
  -- comment; here
/* block ; */ select 1
'unterminated