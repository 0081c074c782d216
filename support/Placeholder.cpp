// MD5 and the string and process helpers live here.
