# A hard link where the file system allows one, a copy elsewhere.
file(CREATE_LINK "${FROM}" "${TO}" COPY_ON_ERROR)
